# Context switch between stacks for the System V x86-64 convention.
#
# A saved context is a 64-byte record on its own stack, lowest address first:
#   MXCSR (4), x87 control word (2), padding (2),
#   r15, r14, r13, r12, rbx, rbp, return address.
# No vector register is callee-saved in this convention.

	.text

# void rec_switch_context(void** save_to, void* const* load_from)
	.globl rec_switch_context
	.type rec_switch_context, @function
rec_switch_context:
	.cfi_startproc
	pushq %rbp
	pushq %rbx
	pushq %r12
	pushq %r13
	pushq %r14
	pushq %r15
	subq $8, %rsp
	stmxcsr (%rsp)
	fnstcw 4(%rsp)
	movq %rsp, (%rdi)
	movq (%rsi), %rsp
	ldmxcsr (%rsp)
	fldcw 4(%rsp)
	addq $8, %rsp
	popq %r15
	popq %r14
	popq %r13
	popq %r12
	popq %rbx
	popq %rbp
	ret
	.cfi_endproc
	.size rec_switch_context, . - rec_switch_context

# First return target of a new context: r12 holds the entry, r13 its
# argument. The stack pointer is 16-byte aligned here, so the call leaves the
# entry with the alignment the convention promises. The entry never returns.
	.globl rec_fiber_trampoline
	.type rec_fiber_trampoline, @function
rec_fiber_trampoline:
	.cfi_startproc
	.cfi_undefined rip
	xorl %ebp, %ebp
	movq %r13, %rdi
	call *%r12
	ud2
	.cfi_endproc
	.size rec_fiber_trampoline, . - rec_fiber_trampoline

	.section .note.GNU-stack,"",@progbits
